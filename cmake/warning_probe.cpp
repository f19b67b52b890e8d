// Compiles with exactly one warning (an unused variable). The test
// warnings_fail_the_build builds it and expects the build to fail.
int WarningProbe() {
  int unused = 0;
  return 1;
}
