#pragma once
// Inside the Qt backend only: an examiner viewer that draws in the
// display's own pixels on a scaled desktop.
//
// With Qt's high-DPI scaling on (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS)
// widget geometry is in device-independent pixels while OpenGL draws in the
// display's. SoQt 1.6 multiplies its GL size by the integer part of the
// ratio and then sets the GL widget's geometry to that product as well
// (measured): at 2 the widget is twice its frame and its visible part is
// blank; at 1.5 nothing is scaled and the scene fills the lower left two
// thirds. Its mouse positions are scaled by the integer part alone. This
// class puts the GL widget back into its frame, gives the viewport the
// widget's device pixels, moves mouse positions into that viewport (and the
// popup menu's back out of it), and does it again when the window moves to
// a screen with another ratio. Until the window has been on a scaled screen
// it leaves SoQt alone.

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <QMetaObject>

class DevicePixelExaminerViewer : public SoQtExaminerViewer {
public:
    using SoQtExaminerViewer::SoQtExaminerViewer;
    ~DevicePixelExaminerViewer() override;

protected:
    void sizeChanged(const SbVec2s &size) override;
    void processEvent(QEvent *event) override;
    SbBool processSoEvent(const SoEvent *const event) override;
    void openPopupMenu(const SbVec2s position) override;

private:
    // Returns whether any size had to change.
    bool fitToDevicePixels();
    // Returns false for events other than the mouse's and the wheel's.
    bool devicePosition(const QEvent *event, SbVec2s &position) const;
    template <class Event>
    SbBool processAtEventPosition(const SoEvent *event);

    bool scaled = false;  // has been on a screen with a ratio other than 1
    QMetaObject::Connection screenChange;
    // Where the Qt event being translated happened, in device pixels of the
    // viewport from its lower left; valid while hasEventPosition.
    SbVec2s eventPosition;
    bool hasEventPosition = false;
};
