#include "workspace/navigator_window.h"

#include "shell/services/whats_this_text.h"
#include "workspace/navigator.h"
#include "workspace/slider.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// 100 %, and the factor of 16 that the slider covers on either side of it.
const double kA = std::log10(100.0);
const double kB = std::log10(1600.0) - kA;
constexpr int kSliderSteps = 25;
// The limits the user's zoom is held within: 6.25 % and 1600 %.
const double kMinPercent = std::pow(10.0, kA - kB);
const double kMaxPercent = std::pow(10.0, kA + kB);

// A magnifying glass with a minus (zoom out) or a plus (zoom in) in its lens.
QPixmap magnifierIcon(bool plus) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10.5, 10.5), QPointF(14, 14));
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(6.5, 6.5), 5, 5);
    painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
    if (plus) painter.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
    return pixmap;
}

} // namespace

NavigatorWindow::NavigatorWindow(QWidget* parent, QWidget* actionHolder, const QString& shortcut)
    : GmSubWindow(QStringLiteral("Navigator"), tr("Navigator", "[zt3]"), actionHolder, shortcut,
                  parent) {
    setWhatsThis(
        QStringLiteral("<p><b>") + windowTitle() + QStringLiteral("</b></p>") +
        tr("<p>The Navigator shows a thumbnail version of your source image, allowing you to "
           "quickly adjust the zooming and panning of you image in the <b>Image View</b>:</p>"
           "<ul><li>Drag the red view box on the thumbnail to pan the main image.</li><li>Drag "
           "the slider to adjust the zooming&mdash;left to zoom out; right to zoom in.</li>"
           "<li>Zoom In (Ctrl++) or Zoom Out (Ctrl+-) using the shortcuts or the buttons at "
           "either end of the slider.</li><li>Set a zoom percentage directly in the edit "
           "box.</li></ul>",
           "[tip]") +
        learnMoreParagraph(QStringLiteral("4-Zeltran_Tools/Navigator.htm")));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    navigator_ = new Navigator(content);
    column->addWidget(navigator_, 1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);

    zoomBox_ = new QDoubleSpinBox(content);
    zoomBox_->setDecimals(2);
    zoomBox_->setRange(kMinPercent, kMaxPercent);
    zoomBox_->setSuffix(QStringLiteral("%"));
    zoomBox_->setToolTip(tr("Zoom Percent", "[zt3]"));
    // A typed percentage takes effect once the entry is finished (Return,
    // Enter or the focus leaving): "400" would otherwise zoom to 40 % first.
    // The arrows and the wheel still step at once.
    zoomBox_->setKeyboardTracking(false);
    row->addWidget(zoomBox_);

    slider_ = new Slider(content);
    slider_->setMinimumWidth(130);
    slider_->slider()->setRange(-kSliderSteps, kSliderSteps);
    slider_->setNudgeIcons(magnifierIcon(false), magnifierIcon(true));
    slider_->setToolTips(tr("Zoom Slider", "[zt3]"), tr("Zoom Out", "[zt3]"),
                         tr("Zoom In", "[zt3]"));
    row->addWidget(slider_, 1);

    connect(slider_->slider(), &QSlider::valueChanged, this,
            &NavigatorWindow::syncBoxFromSliderSlot);
    connect(zoomBox_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &NavigatorWindow::syncSliderFromBoxSlot);
    connect(zoomBox_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &NavigatorWindow::zoomChangedSlot);
    connect(slider_, &Slider::requestNudgeUp, this, &NavigatorWindow::zoomInSlot);
    connect(slider_, &Slider::requestNudgeDown, this, &NavigatorWindow::zoomOutSlot);

    setWidget(content);
    setResizable();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    zoomBox_->setValue(100);
}

double NavigatorWindow::percentOfSlider(int s) {
    return std::pow(10.0, kA + s * (1.0 / kSliderSteps) * kB);
}

int NavigatorWindow::sliderOfPercent(double p) {
    // Beyond the limits the slider stays at its ends; this also keeps the
    // logarithm away from zero.
    p = std::clamp(p, percentOfSlider(-kSliderSteps), percentOfSlider(kSliderSteps));
    return qRound((std::log10(p) - kA) / kB * kSliderSteps);
}

void NavigatorWindow::setRectSlot(const GRectF& rect, double zoom) {
    navigator_->setViewRect(rect);
    const double percent = zoom * 100;
    {
        // The box shows the view's zoom as it is, also one beyond the limits
        // (a very long strip fitted into the view): its range reaches that
        // zoom until the user next sets one.
        const QSignalBlocker blockBox(zoomBox_);
        zoomBox_->setRange(std::min(kMinPercent, percent), std::max(kMaxPercent, percent));
    }
    if (zoomBox_->value() * 0.01 != zoom) {
        {
            const QSignalBlocker blockSlider(slider_->slider());
            const QSignalBlocker blockBox(zoomBox_);
            zoomBox_->setValue(percent);
            slider_->slider()->setValue(sliderOfPercent(percent));
        }
        emit zoomSliderChange(slider_->slider()->value());
    }
    zoomChangedSlot(zoomBox_->value());
}

void NavigatorWindow::zoomInSlot() {
    const double value = zoomBox_->value();
    // From below the lower limit a step in reaches the limit.
    const double stepped = std::clamp(value * 1.25, kMinPercent, kMaxPercent);
    if (stepped > value && int(value * 100) != int(stepped * 100)) zoomBox_->setValue(stepped);
}

void NavigatorWindow::zoomOutSlot() {
    const double value = zoomBox_->value();
    const double stepped = std::clamp(value * 0.8, kMinPercent, kMaxPercent);
    if (stepped < value && int(value * 100) != int(stepped * 100)) zoomBox_->setValue(stepped);
}

void NavigatorWindow::syncBoxFromSliderSlot(int value) {
    {
        const QSignalBlocker blockBox(zoomBox_);
        zoomBox_->setRange(kMinPercent, kMaxPercent);
        zoomBox_->setValue(percentOfSlider(value));
    }
    emit requestZoomTo(zoomBox_->value() * 0.01);
}

void NavigatorWindow::syncSliderFromBoxSlot(double percent) {
    // A zoom the user sets is held within the limits, also where the box
    // still reaches a view's zoom beyond them.
    if (percent < kMinPercent || percent > kMaxPercent || zoomBox_->minimum() < kMinPercent ||
        zoomBox_->maximum() > kMaxPercent) {
        const QSignalBlocker blockBox(zoomBox_);
        zoomBox_->setRange(kMinPercent, kMaxPercent);
        zoomBox_->setValue(std::clamp(percent, kMinPercent, kMaxPercent));
    }
    const int position = sliderOfPercent(zoomBox_->value());
    {
        const QSignalBlocker blockSlider(slider_->slider());
        slider_->slider()->setValue(position);
    }
    emit requestZoomTo(zoomBox_->value() * 0.01);
    emit zoomSliderChange(position);
}

void NavigatorWindow::zoomChangedSlot(double percent) {
    // The limits, not the box's range, which may reach a view's zoom beyond them.
    const bool in = kMaxPercent > percent;
    if (in != zoomInPossible_) {
        zoomInPossible_ = in;
        emit zoomInEnabled(in);
    }
    const bool out = percent > kMinPercent;
    if (out != zoomOutPossible_) {
        zoomOutPossible_ = out;
        emit zoomOutEnabled(out);
    }
}
