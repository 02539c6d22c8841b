// kelvo-bench: speed figures of the engine's parts, printed as name=value lines.
#include "Bench.h"
#include "ui/EditorInstall.h"

// kelvo-bench [name prefix]
int main (int argc, char** argv)
{
    installKelvoEditor(); // the editor figures paint the window
    const char* filter = argc > 1 ? argv[1] : "";
    runEffectBenches (filter);
    runResynthBenches (filter);
    runFmBenches (filter);
    runUndoBenches (filter);
    runEngineBenches (filter);
    runRendererBenches (filter);
    runLooperBenches (filter);
    runRecipeBenches (filter);
    runMeasureBenches (filter);
    runGenerateBenches (filter);
    runBoxBenches (filter);
    runExportBenches (filter);
    runEditorBenches (filter);
    runSampleEditorBenches (filter);
    return 0;
}
