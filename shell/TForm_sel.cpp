#include "shell/TForm_sel.h"

TForm_sel* Form_sel = nullptr;

TForm_sel::TForm_sel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form_sel"));
    setWindowTitle(QStringLiteral("Sélection"));
}
