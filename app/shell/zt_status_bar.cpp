#include "shell/zt_status_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>

ZtStatusBar::ZtStatusBar(QWidget* parent) : QStatusBar(parent), messageLabel_(new QLabel(this)) {
    messageLabel_->setObjectName(QStringLiteral("statusMessage"));
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setWordWrap(true);
    messageLabel_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The text begins where a status bar paints its own message.
    messageLabel_->setContentsMargins(4, 0, 0, 0);
    // The room the other widgets leave, however long the message: they keep
    // their size, and the message wraps instead.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    messageLabel_->setSizePolicy(policy);
    addPermanentWidget(messageLabel_, 1);
    messageLabel_->installEventFilter(this);
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
        messageLabel_->setText(text);
        fitMessageHeight();
    });
}

bool ZtStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == messageLabel_ && event->type() == QEvent::Resize) fitMessageHeight();
    return QStatusBar::eventFilter(watched, event);
}

void ZtStatusBar::fitMessageHeight() {
    // Before the layout has given it a width, any text would need a line a word.
    if (messageLabel_->width() < 1) return;
    messageLabel_->setMinimumHeight(qMax(0, messageLabel_->heightForWidth(messageLabel_->width())));
}

void ZtStatusBar::paintEvent(QPaintEvent* event) {
    // As QStatusBar paints, less the message: the label shows it.
    QPainter painter(this);
    QStyleOption panel;
    panel.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &panel, &painter, this);
    for (QWidget* widget : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!widget->isVisible() || qobject_cast<QSizeGrip*>(widget)) continue;
        QStyleOption frame;
        frame.rect = widget->geometry().adjusted(-2, -1, 2, 1);
        if (!event->rect().intersects(frame.rect)) continue;
        frame.palette = palette();
        frame.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, widget);
    }
}
