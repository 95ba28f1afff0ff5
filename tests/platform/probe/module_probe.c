/* A loadable module that tells which of its copies was loaded. */
__attribute__((visibility("default"))) const char *fm_probe_variant(void) {
    return FM_PROBE_VARIANT;
}
