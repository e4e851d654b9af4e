#pragma once

namespace kestrand
{
// Keeps the module that holds this code mapped until the process ends, for threads
// that may still run it after the module's last object has gone: a plug-in host that
// unloads the module would otherwise take their code away under them. Done once; has
// no effect in a program's own executable, which is never unloaded.
void keepCodeLoaded();
} // namespace kestrand
