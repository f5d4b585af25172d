#pragma once
// A window's control found by its object name: the dialogs keep their
// controls to themselves, and a test acts on them as a user would.
#include <QObject>
#include <QString>
#include <QtGlobal>

template <class T>
T* Control(const QObject& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (!control)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()), T::staticMetaObject.className(), name);
    return control;
}
