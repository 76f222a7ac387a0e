# The data module, the creation script (a resource), the guard of event
# handlers and the list query every list window reads through; the item model
# over that query goes with the windows (tilo_ui).
if(TARGET tilo_fb)
  tilo_core_library(tilo_db dm.cpp new_database.cpp guard.cpp list_query.cpp like_pattern.cpp lookup_table.cpp connect_rules.cpp sql_console.cpp backup.cpp db.qrc)
  target_link_libraries(tilo_db PUBLIC tilo_fb tilo_global Qt6::Network)
  tilo_ui_library(tilo_db_ui list_model.cpp list_table.cpp table.cpp connect.cpp sql.cpp save_restore.cpp)
  target_link_libraries(tilo_db_ui PUBLIC tilo_db tilo_global_ui)
endif()
