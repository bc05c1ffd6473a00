/*
 * Attaches to a tool bar an event filter owned by the bar that, on each resize of the bar, picks
 * the largest icon size whose tools fit its height.
 */
#include "platform/ToolBarFit.h"

#include <QEvent>
#include <QToolBar>

namespace {

class Fit : public QObject {
public:
    Fit(QToolBar* bar, int smallest) : QObject(bar), bar_(bar), largest_(bar->iconSize().height()), smallest_(smallest)
    {
        // The bar's height at the smallest icons becomes its minimum height; the starting icon
        // size is then put back.
        bar_->setIconSize(QSize(smallest_, smallest_));
        bar_->setMinimumHeight(bar_->sizeHint().height());
        bar_->setIconSize(QSize(largest_, largest_));
        bar_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // fitting_ keeps the icon changes made by fit from starting another fit; returning false
        // still lets the bar handle the resize.
        if (watched == bar_ && event->type() == QEvent::Resize && !fitting_) fit();
        return false;
    }

private:
    // The largest icons whose tools all fit in the bar's height.
    void fit()
    {
        fitting_ = true;
        int size = largest_;
        // Steps of 2 pixels: from 32 with a smallest of 16, sizes 32, 30 … 18 are tried and 16 is
        // kept when none fits.
        for (; size > smallest_; size -= 2) {
            bar_->setIconSize(QSize(size, size));
            if (bar_->sizeHint().height() <= bar_->height()) break;
        }
        bar_->setIconSize(QSize(size, size));
        fitting_ = false;
    }

    QToolBar* bar_;
    int largest_;
    int smallest_;
    bool fitting_ = false;
};

} // namespace

void ToolBarFit::keepToolsShown(QToolBar* bar, int smallestIcon)
{
    if (bar) new Fit(bar, smallestIcon);
}
