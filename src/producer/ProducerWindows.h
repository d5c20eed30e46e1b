#pragma once

// Registers the producer selection window and the two worksheets with the
// sheet factory, under their window class names. Called once at start-up.
void registerProducerWindows();
