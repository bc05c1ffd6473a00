#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TForm_sel : public QWidget {
    Q_OBJECT
public:
    explicit TForm_sel(QWidget* parent = nullptr);
};

extern TForm_sel* Form_sel;
