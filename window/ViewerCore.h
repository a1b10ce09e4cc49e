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
//   static bool quadBufferStereoPossible()    on the current GL context's
//                                             display
//   static void refuseMenuItem(popup menu, item id)   grey it out for good
//   static bool isHidden(drawing area)        its window minimised (or
//                                             otherwise not shown at all)
// On top of the binding's viewer it
//  - offers keyboard events to the scene graph first: in viewing mode the
//    examiner viewer keeps every key to itself, so the scene's keyboard
//    callback would never run; the viewer gets only what the scene leaves;
//  - but not the repeats of a held key, which go to the viewer alone (an
//    arrow key held still pans): both bindings make each repeat a press of
//    its own, so a p held past the keyboard's repeat delay would start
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
//  - paces frames to the screen's refresh and to what a frame costs
//    (FramePacer.h), since without the wait every change of the scene
//    would be drawn, and a renderer slower than a step would slow the world;
//  - draws nothing while its window is minimised (the world steps on):
//    the bindings go on drawing into the unmapped window, frames no one
//    sees, at the full cost of drawing; the window system asks for a frame
//    again as it shows the window;
//  - offers in its popup menu only the stereo modes the GL can draw: the
//    bindings switch to quad-buffered stereo without checking for a visual
//    that has it (SIGSEGV where none has), and interleaved stereo needs a
//    stencil bitmap drawn, on which Mesa's glDrawPixels never returns,
//    writing to stderr all the while (StencilBitmaps.h).
// The overrides are the bindings' own hooks for these; they offer no others.

#include "window/FramePacer.h"
#include "window/StencilBitmaps.h"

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

    // The GL is asked once, at the menu's first opening: the context
    // exists by then.
    void openPopupMenu(const SbVec2s position) override {
        if (!stereoChecked && this->prefmenu) {
            stereoChecked = true;
            this->glLockNormal();
            const bool quadBuffer = Binding::quadBufferStereoPossible();
            const bool interleaved = stencilBitmapsDrawable();
            this->glUnlockNormal();
            offer("stereoquadbuffer", quadBuffer);
            offer("stereointerleavedrows", interleaved);
            offer("stereointerleavedcolumns", interleaved);
        }
        Base::openPopupMenu(position);
    }

    void redraw() override {
        if (Binding::isHidden(this->getGLWidget())) return;
        if (!pacer.frameMayStart(Binding::refreshHz(this->getGLWidget()))) return;
        const SbTime start = SbTime::getTimeOfDay();
        Base::redraw();
        pacer.frameDrawn(SbTime::getTimeOfDay() - start);
    }

    void actualRedraw() override {
        Base::actualRedraw();
        if (redrawAgain) {
            redrawAgain = false;
            this->scheduleRedraw();
        }
    }

private:
    // The bindings name their stereo items so (SoGuiFullViewer's menu).
    void offer(const char *item, bool possible) {
        const int id = this->prefmenu->getMenuItem(item);
        if (id >= 0 && !possible) Binding::refuseMenuItem(this->prefmenu, id);
    }

    static void drawLater(void *self, SoSensor *) { static_cast<ViewerCore *>(self)->scheduleRedraw(); }

    bool keyRepeats = false;  // while an event is translated: it is a held key's repeat
    bool redrawAgain = false;
    bool stereoChecked = false;  // the menu offers only what the GL can draw
    FramePacer pacer{drawLater, this};
};
