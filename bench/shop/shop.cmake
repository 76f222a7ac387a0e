# The shop generator, shared by the benchmarks and the load tests (whichever
# folder is configured first defines it).
if(NOT TARGET tilo_bench_shop)
  add_library(tilo_bench_shop STATIC ${CMAKE_CURRENT_LIST_DIR}/shop.cpp ${CMAKE_CURRENT_LIST_DIR}/shop.h)
  target_include_directories(tilo_bench_shop PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(tilo_bench_shop PUBLIC tilo_db tilo_fb tilo_global)
endif()
