// The watermark edit window's preview fed by plain framework controls: the sheet of the page
// orientation with the watermark text at its density and colour.
#include <QApplication>
#include <QStringList>
#include <memory>

#include "GalleryScenes.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/PreviewWindow.h"

namespace gallery {
namespace {

// Built on the first call and shared by reference, so options parsed before the scene opens
// accumulate here; no option changes the angle or font size set below.
trav::watermark::testing::PreviewValues& values() {
    static trav::watermark::testing::PreviewValues shown = [] {
        trav::watermark::testing::PreviewValues initial;
        initial.angle = 0;
        initial.fontSize = 200;
        return initial;
    }();
    return shown;
}

}  // namespace

// Returns false for an unknown option or a bad value, on which main exits with status 2.
bool setWatermarkPreviewOption(const std::string& option, const std::string& value) {
    bool ok = true;
    const QString given = QString::fromStdString(value);
    if (option == "--text") {
        values().text = value;
    } else if (option == "--density") {
        values().density = given.toInt(&ok);
        // A failed toInt yields 0, which is in range, so "abc" is rejected only because ok is kept
        // in the test.
        ok = ok && values().density >= 0 && values().density <= 100;
    } else if (option == "--orientation") {
        values().orientation = given.toUShort(&ok);
        ok = ok && values().orientation >= 1 && values().orientation <= 4;
    } else if (option == "--color") {
        const QStringList parts = given.split(',');
        float rgb[3] = {};
        ok = parts.size() == 3;
        // Testing ok first keeps the index in bounds: "1,0" has two parts, so the loop never runs.
        for (int i = 0; ok && i < 3; ++i) {
            rgb[i] = parts[i].toFloat(&ok);
            ok = ok && rgb[i] >= 0 && rgb[i] <= 1;
        }
        if (ok) values().color = QColor::fromRgbF(rgb[0], rgb[1], rgb[2]);
    } else {
        ok = false;
    }
    return ok;
}

void showWatermarkPreview(bool stay) {
    auto preview = std::make_shared<trav::watermark::testing::PreviewWindow>(values());
    QWidget& window = preview->window();
    // Only the preview shows; the controls that feed it stay hidden.
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only direct children are toggled, so the view must be one itself; inside a hidden parent
        // it would not show.
        child->setHidden(child != &preview->view());
    }
    window.setWindowTitle("Watermark preview");
    window.resize(260, 190);
    preview->preview().Update();
    window.show();
    // Lets pending show and paint events run before the window may be closed below.
    QApplication::processEvents();
    if (stay) {
        keepUntilQuit(preview);
    } else {
        window.close();
    }
}

}  // namespace gallery
