#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TInfo_peup : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_peup(QWidget* parent = nullptr);
};

extern TInfo_peup* Info_peup;
