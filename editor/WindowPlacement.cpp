/*
 * Clamps a window's rectangle to its display's usable area, then moves the real window only if the
 * result differs.
 */
#include "WindowPlacement.h"

juce::Rectangle<int> keptInside (juce::Rectangle<int> window, juce::Rectangle<int> usableArea)
{
    // The inner jmax keeps the upper limit from falling below the lower: in an area from 0 to
    // 1000, a window 300 wide at 900 goes to 700, one 1200 wide to 0.
    const auto x = juce::jlimit (usableArea.getX(), juce::jmax (usableArea.getX(), usableArea.getRight() - window.getWidth()), window.getX());
    const auto y = juce::jlimit (usableArea.getY(), juce::jmax (usableArea.getY(), usableArea.getBottom() - window.getHeight()), window.getY());
    return window.withPosition (x, y);
}

void keepWindowOnScreen (juce::Component& inWindow)
{
    auto* window = inWindow.getTopLevelComponent();
    if (window == nullptr || ! window->isOnDesktop())
        return;
    const auto bounds = window->getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
    if (display == nullptr)
        return;
    const auto placed = keptInside (bounds, display->userArea);
    if (placed != bounds)
        window->setTopLeftPosition (placed.getPosition());
}
