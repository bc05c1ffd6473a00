#include "platform/WrapRow.h"

#include <QGridLayout>
#include <QResizeEvent>

WrapRow::WrapRow(QWidget* first, QWidget* second, QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), first_(first), second_(second)
{
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);
    // The row may be narrower than both bars side by side: it then stacks them.
    grid_->setSizeConstraint(QLayout::SetNoConstraint);
    place(false);
}

QSize WrapRow::minimumSizeHint() const
{
    const QSize a = first_->minimumSizeHint(), b = second_->minimumSizeHint();
    const int width = std::max(a.width(), b.width());
    // As low as its parts may be: a part that grows (a list) gives way to the window's height.
    return {width, stacked_ ? a.height() + b.height() : std::max(a.height(), b.height())};
}

QSize WrapRow::sizeHint() const
{
    const QSize a = first_->sizeHint(), b = second_->sizeHint();
    if (stacked_) return {std::max(a.width(), b.width()), a.height() + b.height()};
    return {a.width() + b.width(), std::max(a.height(), b.height())};
}

void WrapRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool stack = first_->sizeHint().width() + second_->sizeHint().width() > event->size().width();
    if (stack != stacked_) place(stack);
}

void WrapRow::place(bool stack)
{
    stacked_ = stack;
    grid_->removeWidget(first_);
    grid_->removeWidget(second_);
    grid_->addWidget(first_, 0, 0);
    if (stack) {
        grid_->addWidget(second_, 1, 0, 1, 2);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 0);
    } else {
        grid_->addWidget(second_, 0, 1);
        grid_->setColumnStretch(0, 0);
        grid_->setColumnStretch(1, 1);
    }
    updateGeometry();
}
