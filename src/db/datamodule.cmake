# The data module, the creation script (a resource) and the guard of event handlers.
if(TARGET tilo_fb)
  tilo_core_library(tilo_db dm.cpp guard.cpp db.qrc)
  target_link_libraries(tilo_db PUBLIC tilo_fb tilo_global)
endif()
