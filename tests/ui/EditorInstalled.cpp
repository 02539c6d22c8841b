// The editor tests run as the plug-in does: with the editor installed in the engine before any processor
// is made.
#include "ui/EditorInstall.h"

namespace
{
const bool s_editorInstalled = (installKelvoEditor(), true);
} // namespace
