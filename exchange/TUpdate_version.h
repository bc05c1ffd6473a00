#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TUpdate_version : public QWidget {
    Q_OBJECT
public:
    explicit TUpdate_version(QWidget* parent = nullptr);
};

extern TUpdate_version* Update_version;
