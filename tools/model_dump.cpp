// model_dump <file.cgm>: opens the drawing as the control's document does,
// through the installed filter and text-to-hotspot library, and prints its
// model (model_dump_lines.h); the document's log goes to stderr. Exit code 0
// when a picture was imported, 1 when not, 2 for a wrong command line.
#include "model_dump_ctrl.h"
#include "model_dump_lines.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: model_dump <file.cgm>\n");
        return 2;
    }
    CommLMApp app;
    ModelDumpCtrl ctrl;
    ctrl.SetDocumentUrl(argv[1]);
    auto* document = new CLmDocCgm(&ctrl);
    document->OnOpenDocument(argv[1]);
    for (const std::string& line : ModelLines(*document))
        std::printf("%s\n", line.c_str());
    std::fprintf(stderr, "%s", static_cast<const char*>(ctrl.Log().GetText()));
    const bool imported = document->GetMetafile() != nullptr && ctrl.Log().GetErrorCount() == 0;
    document->ExternalRelease();
    return imported ? 0 : 1;
}
