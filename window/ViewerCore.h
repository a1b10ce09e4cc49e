#pragma once
// The examiner viewer the shell's ExaminerViewer stands for, once for every
// backend: a template over the binding's examiner viewer, whose hooks SoQt
// and SoWin name alike. Each backend instantiates it with a Binding that
// gives only what differs between window systems:
//   ExaminerViewer  the binding's examiner viewer (or a backend's subclass)
//   RenderArea      its render area, which offers events to the scene graph
//   Event           the window system's event, as the viewer's processEvent
//                   takes it
//   static bool isKeyRepeat(const Event *)    a held key's repeat
//   static double refreshHz(drawing area)     the screen's rate, 0 unknown
//   static bool requestUnsyncedSwaps()        on the current GL context
// On top of the binding's viewer it
//  - offers keyboard events to the scene graph first: in viewing mode the
//    examiner viewer keeps every key to itself, so the scene's keyboard
//    callback would never run; the viewer gets only what the scene leaves;
//  - but not the repeats of a held key, which go to the viewer alone (an
//    arrow key held still pans): both bindings make each repeat a press of
//    its own, so a p held past the repeat delay (660 ms on X) would start
//    and stop the simulation over and over, and a quick press whose release
//    reaches the X server that late (a busy machine, a slow remote link)
//    would come out as two: the simulation started and stopped at once;
//  - draws once more after each change of size: on software OpenGL (Mesa
//    under Xvfb, measured) the first frame drawn into a newly laid-out
//    window can be lost, leaving it black until something redraws it, and
//    at rest nothing would;
//  - asks for buffer swaps that do not wait for the display, so that the
//    world's timer keeps its beat: most desktop drivers hold each swap until
//    the next refresh, and the timer, firing late once a frame, drops the
//    expiries it missed;
//  - paces frames to the screen's refresh (FramePacer.h), since without the
//    wait every change of the scene would be drawn.
// The overrides are the bindings' own hooks for these; they offer no others.

#include "window/FramePacer.h"

#include <Inventor/events/SoKeyboardEvent.h>

template <class Binding>
class ViewerCore : public Binding::ExaminerViewer {
    using Base = typename Binding::ExaminerViewer;

public:
    using Base::Base;

protected:
    // The binding translates the window system's event and hands the result
    // to processSoEvent before this returns.
    void processEvent(typename Binding::Event *event) override {
        keyRepeats = Binding::isKeyRepeat(event);
        Base::processEvent(event);
        keyRepeats = false;
    }

    SbBool processSoEvent(const SoEvent *const event) override {
        if (event->isOfType(SoKeyboardEvent::getClassTypeId()) && !keyRepeats &&
            Binding::RenderArea::processSoEvent(event))
            return TRUE;
        return Base::processSoEvent(event);
    }

    void sizeChanged(const SbVec2s &size) override {
        Base::sizeChanged(size);
        redrawAgain = true;
    }

    // Called once for each new GL context: by SoQt with the context
    // current, by SoWin from its paint handler, where the base's
    // initGraphic ends by making no context current (wglMakeCurrent(NULL,
    // NULL)) and a request would go nowhere. The lock makes the viewer's
    // context current for the request; SoQt's unlock leaves it so.
    void initGraphic() override {
        Base::initGraphic();
        this->glLockNormal();
        Binding::requestUnsyncedSwaps();
        this->glUnlockNormal();
    }

    void redraw() override {
        if (pacer.frameMayStart(Binding::refreshHz(this->getGLWidget()))) Base::redraw();
    }

    void actualRedraw() override {
        Base::actualRedraw();
        if (redrawAgain) {
            redrawAgain = false;
            this->scheduleRedraw();
        }
    }

private:
    static void drawLater(void *self, SoSensor *) { static_cast<ViewerCore *>(self)->scheduleRedraw(); }

    bool keyRepeats = false;  // while an event is translated: it is a held key's repeat
    bool redrawAgain = false;
    FramePacer pacer{drawLater, this};
};
