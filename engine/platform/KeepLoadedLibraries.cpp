// In sanitizer builds shared libraries are never unloaded. The GL driver is
// opened and closed with the display, and a leak it leaves behind can be
// told apart from ours (and suppressed by library, tests/lsan.supp) only
// while its code is still mapped when the leak check runs at exit.
#ifdef QUINDLE_SANITIZE

extern "C" int dlclose(void*) { return 0; }

#endif
