#include "sheets/TValid_fonct.h"

TValid_fonct* Valid_fonct = nullptr;

TValid_fonct::TValid_fonct(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Valid_fonct"));
    setWindowTitle(QStringLiteral("Validation"));
}
