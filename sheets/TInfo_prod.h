#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TInfo_prod : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_prod(QWidget* parent = nullptr);
};

extern TInfo_prod* Info_prod;
