#pragma once

class QWidget;

// Puts a stand-alone window over the middle of the window it belongs to, so
// that it opens in front of the frame rather than in a corner of the screen.
void centerOverParent(QWidget *window);
