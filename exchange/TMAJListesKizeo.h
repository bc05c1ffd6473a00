#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TMAJListesKizeo : public QWidget {
    Q_OBJECT
public:
    explicit TMAJListesKizeo(QWidget* parent = nullptr);
};

extern TMAJListesKizeo* MAJListesKizeo;
