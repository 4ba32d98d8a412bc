/*
 * Replaces Xlib's process-wide error handler with one that drops every protocol error.
 */
#include "editor/support/XErrorHandling.h"

#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

namespace XErrorHandling
{
void ignoreErrors()
{
    XSetErrorHandler (ignoreError);
}
} // namespace XErrorHandling
