#pragma once
// Inside the Qt backend only: what a TopLevelWindow handle stands for.

#include <QByteArray>

class QWidget;

struct TopLevelWindow {
    QWidget *widget;
    QByteArray title;  // the program's file name
};
