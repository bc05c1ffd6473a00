#pragma once
// Two bars on one line while they fit its width, the second under the first when they do not:
// nothing of either goes out of reach behind an overflow button as the window narrows (a sheet
// docked beside the map).
#include <QWidget>

class QGridLayout;

class WrapRow : public QWidget {
public:
    WrapRow(QWidget* first, QWidget* second, QWidget* parent = nullptr);
    // Whether the second bar is under the first.
    bool stacked() const { return stacked_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(bool stack);

    QGridLayout* grid_;
    QWidget* first_;
    QWidget* second_;
    bool stacked_ = false;
};
