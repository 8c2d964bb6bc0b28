/*
 * Moves a position by dt * rate toward 0 or 1 and clamps it there; the call that finds it already
 * at its end changes the status and still returns true.
 */
#include "common/mechanism.h"

bool StepMechanism(int& status, double& position, double rate, double dt) {
    if (!IsMoving(status)) return false;
    const double stroke = dt * rate;
    if (status == kMechClosing) {
        if (position > 0.0) {
            position -= stroke;
            if (position < 0.0) position = 0.0;
        } else {
            status = kMechClosed;
        }
        return true;
    }
    // kMechOpening and every larger value.
    if (position < 1.0) {
        position += stroke;
        if (position > 1.0) position = 1.0;
    } else {
        status = kMechOpen;
    }
    return true;
}
