/*
 * Lays out labelled integer parameters in one grid. Each parameter is a spin box that keeps its
 * value in the settings, paired both ways with a slider. Each addParameter call advances a
 * row/column cursor. parameterWidgetIndexes works out a parameter's widgets from the grid's
 * insertion order, and tool tips and enabling use those indexes. A process-wide pointer names the
 * stack the brush tools share.
 */
#include "panels/parameter_stack.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QSlider>

namespace {

// A QPointer, so once the shared stack is deleted, commonStack() returns null rather than a
// dangling pointer.
QPointer<ParameterStack> theCommonStack;

constexpr int kSliderPlacements =
    ParameterStack::SliderAbove | ParameterStack::SliderBetween | ParameterStack::SliderBelow;
// Layouts in which label and box take two columns of a row, not three.
constexpr int kTwoColumnRows =
    ParameterStack::NoSlider | ParameterStack::SliderAbove | ParameterStack::SliderBelow;

} // namespace

ParameterStack::ParameterStack(int orientation, int flags, QWidget* parent)
    : QWidget(parent), orientation_(orientation), flags_(flags), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
}

void ParameterStack::addSeparator() {
    auto* line = new QFrame(this);
    line->setFrameShape(isVertical() ? QFrame::HLine : QFrame::VLine);
    // The first of Plain, Raised, Sunken that is set wins. With none set, the line is invisible
    // but still takes its grid cell as spacing.
    if (flags_ & PlainSeparators)
        line->setFrameShadow(QFrame::Plain);
    else if (flags_ & RaisedSeparators)
        line->setFrameShadow(QFrame::Raised);
    else if (flags_ & SunkenSeparators)
        line->setFrameShadow(QFrame::Sunken);
    else
        line->setFrameShape(QFrame::NoFrame);

    // With SliderBetween a parameter uses three cells across (label, slider, box), otherwise two.
    // So a vertical separator spans 3 or 2 columns, and a horizontal one spans 2 or 1 rows.
    const bool twoColumns = flags_ & kTwoColumnRows;
    if (isVertical()) {
        grid_->addWidget(line, row_, column_, 1, twoColumns ? 2 : 3);
        ++row_;
    } else {
        grid_->addWidget(line, row_, column_, twoColumns ? 2 : 1, 1);
        ++column_;
    }
}

bool ParameterStack::addParameter(const QString& name, const QString& labelText, int minimum,
                                  int maximum, int defaultValue, const QString& suffix,
                                  QObject* receiver, const char* slot, bool persist) {
    // A null QPointer, for a name never added or for a box since deleted, lets the name be added.
    if (boxes_.value(name)) return false;

    auto* label = new QLabel(labelText, this);
    auto* box = new SpinBox(settingsGroup_, name, defaultValue, persist, this);
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);

    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(minimum, maximum);
    // Taken from the box after its range is set, so the slider starts at the stored value or the
    // default, held inside minimum..maximum.
    slider->setValue(box->value());
    // Linked both ways. The echo stops because setValue emits nothing when the value is unchanged.
    connect(box, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
    connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);

    // Skipped for the first parameter, so separators appear only between parameters.
    if (!(flags_ & NoSeparators) && !boxes_.isEmpty()) addSeparator();

    // "No slider" wins over the placements, so that the widgets in the grid
    // are always the ones parameterWidgetIndexes names.
    const int placement = (flags_ & NoSlider) ? 0 : (flags_ & kSliderPlacements);
    if (placement & SliderAbove) {
        grid_->addWidget(slider, row_, column_, 1, 2);
        // The stretch gives the slider's column the spare width.
        grid_->setColumnStretch(column_, 1);
        ++row_;
    }
    const int labelColumn = column_;
    grid_->addWidget(label, row_, column_);
    // The extra 50 pixels keep the label column wider than the label's own hint.
    grid_->setColumnMinimumWidth(column_, label->minimumSizeHint().width() + 50);
    ++column_;
    if (!(placement & SliderAbove) && (placement & SliderBetween)) {
        grid_->addWidget(slider, row_, column_);
        grid_->setColumnStretch(column_, 1);
        ++column_;
    }
    grid_->addWidget(box, row_, column_);
    if (flags_ & HideSpinBox) box->hide();
    ++row_;
    // A vertical stack starts every parameter at column 0. A horizontal one keeps moving right and
    // resets the row at the end instead.
    if (isVertical()) column_ = 0;

    boxes_.insert(name, box);
    sliders_.insert(name, slider);
    connectParameter(name, receiver, slot);

    if (!(placement & (SliderAbove | SliderBetween)) && (placement & SliderBelow)) {
        // Under the label and the box: in a horizontal stack the column has
        // moved on to the box by now.
        ++row_;
        grid_->addWidget(slider, row_, labelColumn, 1, 2);
        grid_->setColumnStretch(labelColumn, 1);
    }
    // With no placement the slider stays hidden and out of the grid, but still linked to the box
    // and recorded in sliders_.
    if (!placement) slider->hide();

    if (isVertical()) {
        ++row_;
    } else {
        ++column_;
        row_ = 0;
    }
    return true;
}

bool ParameterStack::connectParameter(const QString& name, QObject* receiver, const char* slot) {
    SpinBox* box = boxes_.value(name);
    if (!box) return false;
    if (!receiver || !slot) return true;
    // The string-based connect is checked at run time. A signature the receiver lacks gives a
    // false Connection, which is returned as false.
    return bool(connect(box, SIGNAL(valueChanged(int)), receiver, slot));
}

bool ParameterStack::parameterWidgetIndexes(const QString& name, QList<int>& indexes) const {
    SpinBox* box = boxes_.value(name);
    if (!box) return false;
    const int b = grid_->indexOf(box);
    if (b < 0) return false;
    indexes.clear();
    // The indexes follow addWidget order. For example, with SliderBetween the label, slider and
    // box are the three items ending at the box's index b: b-2, b-1, b.
    if (flags_ & NoSlider)
        indexes << b - 1 << b;
    else if (flags_ & (SliderAbove | SliderBetween))
        indexes << b - 2 << b - 1 << b;
    else if (flags_ & SliderBelow)
        indexes << b - 1 << b << b + 1;
    return true;
}

bool ParameterStack::setParameterToolTips(const QString& name, const QString& toolTip,
                                          const QString& whatsThis) {
    QList<int> indexes;
    if (!parameterWidgetIndexes(name, indexes)) return false;
    for (int index : indexes) {
        // Only items that are widgets receive the texts.
        if (QWidget* widget = grid_->itemAt(index)->widget()) {
            widget->setToolTip(toolTip);
            widget->setWhatsThis(whatsThis);
        }
    }
    return true;
}

ParameterStack::SpinBox* ParameterStack::spinBox(const QString& name) const {
    return boxes_.value(name);
}

bool ParameterStack::setParameterRange(const QString& name, int minimum, int maximum) {
    SpinBox* box = boxes_.value(name);
    if (!box) return false;
    // The slider first: were the box widened alone, the slider would hold a
    // value beyond its own range inside it and hand that back to the box.
    if (QSlider* slider = sliders_.value(name)) slider->setRange(minimum, maximum);
    box->setRange(minimum, maximum);
    return true;
}

ParameterStack* ParameterStack::commonStack() {
    return theCommonStack;
}

void ParameterStack::setCommonStack(ParameterStack* stack) {
    theCommonStack = stack;
}

void ParameterStack::setCommonStrengthEnabled(bool enabled) {
    if (!theCommonStack) return;
    QList<int> indexes;
    // Does nothing when there is no shared stack or it has no "Strength" parameter.
    if (!theCommonStack->parameterWidgetIndexes(QStringLiteral("Strength"), indexes)) return;
    for (int index : indexes)
        if (QWidget* widget = theCommonStack->grid_->itemAt(index)->widget())
            widget->setEnabled(enabled);
}
