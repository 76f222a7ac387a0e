# Run-time options of the tests of a sanitized build (TILO_SANITIZE=ON). The
# programs a test starts (the till driver, tilo itself) inherit them.
set(tilo_sanitizer_environment
  # The load tests preload their fault injector (LD_PRELOAD) into the till
  # driver, ahead of the sanitizer runtime the driver links.
  "ASAN_OPTIONS=verify_asan_link_order=0"
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
