/* Preloaded into the sanitized tests: libraries are never unloaded, so what a library
 * such as Mesa's GL driver (which Qt's X11 and offscreen platforms load for GLX) still holds
 * at exit is seen as held by it, not as a leak of an "unknown module" that no suppression
 * can name. Only for the leak check; never part of the kiosk. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
