#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TValid_fonct : public QWidget {
    Q_OBJECT
public:
    explicit TValid_fonct(QWidget* parent = nullptr);
};

extern TValid_fonct* Valid_fonct;
