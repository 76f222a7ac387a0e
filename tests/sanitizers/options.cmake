# Run-time options of the tests of a sanitized build (TILO_SANITIZE=ON). The
# programs a test starts (the till driver, tilo itself) inherit them.
set(tilo_sanitizer_environment
  # The load tests preload their fault injector (LD_PRELOAD) into the till
  # driver, ahead of the sanitizer runtime the driver links.
  "ASAN_OPTIONS=verify_asan_link_order=0"
  # The leak checker of GCC 12 crashes ("Tracer caught signal 11") on the
  # thread-local storage of libraries loaded at run time, as the Firebird
  # engine and its plugins are: it leaves thread-local storage out, and what is
  # held only there is suppressed by name in lsan.supp.
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0:use_tls=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
