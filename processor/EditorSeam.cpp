#include "processor/EditorSeam.h"
#include <atomic>

namespace
{
// Hosts may create plug-in instances on several threads at once, each installing the same functions.
std::atomic<EditorSeam::CreateEditor> s_createEditor { nullptr };
std::atomic<EditorSeam::ReleaseSharedTypefaces> s_releaseSharedTypefaces { nullptr };
} // namespace

void installEditorSeam (const EditorSeam& seam)
{
    s_createEditor.store (seam.createEditor);
    s_releaseSharedTypefaces.store (seam.releaseSharedTypefaces);
}

EditorSeam installedEditorSeam() { return { s_createEditor.load(), s_releaseSharedTypefaces.load() }; }
