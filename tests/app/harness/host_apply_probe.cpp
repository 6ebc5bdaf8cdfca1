// The program as a host's worker, run by the host bridge's tests (not a test
// itself). It starts the application object over the host's sections exactly
// as the program does, then plays the user: once the image is analysed it
// paints with the keep brush across the left half and with the delete brush
// across the right half of the middle row (from an eighth to three eighths
// of the width, and from five eighths to seven eighths), and chooses Save
// and Apply. The run then ends as the program's does.
//   host_apply_probe --gp RESULT SOURCE WIDTH HEIGHT BITS ORDER NAME
// Exits with the program's exit code; 3 when the image was never analysed.
#include "harness_support.h"
#include "support/sanitizer_defaults.h"

#include "files/zt_source_image.h"
#include "model/gm_model.h"
#include "model/segmentation_stuff.h"
#include "shell/program_run.h"
#include "shell/zt_app_stand_alone.h"
#include "shell/zt_main_window.h"
#include "tools/mask_brushes.h"

#include <QTimer>

#include <cstdio>

namespace {

constexpr int kPatienceMs = 120000;
bool notAnalysed = false;

bool analysed() {
    const GmModel* model = GmModel::instance();
    return model->sourceImage() && model->imageSmeg()->hasSegmentation() && harness::engineIdle();
}

bool stroke(ZtMainWindow* window, MaskBrushTool::Kind kind, QPointF from, QPointF to) {
    MaskBrushTool* brush = window->maskBrush(kind);
    if (!brush || !brush->installSlot()) return false;
    harness::drag(brush, from, to);
    return harness::waitFor(harness::engineIdle, kPatienceMs);
}

void paintAndApply(ZtMainWindow* window) {
    if (!harness::waitFor(analysed, kPatienceMs)) {
        std::fprintf(stderr, "host_apply_probe: the image was not analysed\n");
        notAnalysed = true;
        window->close();
        return;
    }
    const GmModel* model = GmModel::instance();
    const double width = model->sourceImage()->width();
    const double y = model->sourceImage()->height() / 2.0;
    if (!stroke(window, MaskBrushTool::KeepExact, {width / 8, y}, {width * 3 / 8, y}) ||
        !stroke(window, MaskBrushTool::DeleteExact, {width * 5 / 8, y}, {width * 7 / 8, y}))
        std::fprintf(stderr, "host_apply_probe: a stroke was not laid\n");
    window->saveAndApplySlot();
}

} // namespace

int main(int argc, char** argv) {
    try {
        ZtAppStandAlone app(HostBridgeMode);
        ProgramSteps steps;
        steps.init = [&] { app.init(argc, argv); };
        steps.run = [&] {
            QTimer::singleShot(0, app.mainWindow(), [&] { paintAndApply(app.mainWindow()); });
            return app.run();
        };
        steps.resultCode = [&] { return app.resultCode(); };
        steps.deliverResult = [&] { return app.deliverResult(); };
        const int code = runProgram(HostBridgeMode, steps);
        return notAnalysed ? 3 : code;
    } catch (...) {
        return exitCodeOfCurrentException();
    }
}
