#pragma once

// Tells the engine how to open this editor and release its shared typefaces (processor/EditorSeam.h).
// Called by every program that links the editor, before it makes a processor.
void installKelvoEditor();
