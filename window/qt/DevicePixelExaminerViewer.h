#pragma once
// Inside the Qt backend only: an examiner viewer that draws in the
// display's own pixels on a scaled desktop.
//
// With Qt's high-DPI scaling on (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS)
// widget geometry is in device-independent pixels while OpenGL draws in the
// display's. SoQt 1.6 multiplies the GL size it is given by a factor of its
// own, which its releases choose differently (the integer part of the ratio
// in 1.6.0, the ratio in 1.6.3), and sets the GL widget's geometry to that
// product as well: the widget outgrows its frame, or the scene fills only
// part of it. This class puts the GL widget back into its frame, gives SoQt
// the size that it turns into the widget's device pixels (read back, never
// assumed), gives the viewport those pixels, moves mouse positions into that
// viewport (and the popup menu's back out of it), and does it again when the
// window moves to a screen with another ratio. Until the window has been on
// a scaled screen it leaves SoQt alone.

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
    // Makes the GL size SoQt keeps the given device pixels, as near as SoQt
    // allows; returns whether it had to change.
    bool fitGLSize(const SbVec2s &pixels);
    static constexpr int kFitAttempts = 4;
    bool fittingGLSize = false;
    SbVec2s fittedFor{0, 0}, fittedKept{0, 0};  // the last fit's device pixels, and what SoQt kept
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
