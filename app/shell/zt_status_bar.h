// The main window's status bar. Its temporary message is set and read as on
// any status bar (showMessage, clearMessage, currentMessage), but shown by a
// label that takes the room the permanent widgets leave and wraps onto a
// further line where one is too short for it, so that no message is cut off
// where the widgets beside it begin. The bar itself paints its panel and the
// frames of its widgets only.
#ifndef APP_SHELL_ZT_STATUS_BAR_H
#define APP_SHELL_ZT_STATUS_BAR_H

#include <QStatusBar>

class QLabel;

class ZtStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit ZtStatusBar(QWidget* parent = nullptr);

    // The label that shows the message, left of the other permanent widgets.
    QLabel* messageLabel() const { return messageLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bar as high as the label needs for its lines at its width (the
    // main window gives the bar the height it asks for, whatever the width).
    void fitMessageHeight();

    QLabel* messageLabel_;
};

#endif
