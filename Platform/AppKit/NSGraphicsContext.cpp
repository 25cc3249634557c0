/*
 * Keeps one current drawing context per thread in a thread_local pointer. The static accessors
 * read and write it, save and restore act on whichever context is current at the call, and Scope
 * swaps a context in for a block and puts the previous one back when it is destroyed.
 */
#include "AppKit/NSGraphicsContext.h"

namespace mac {

MAC_OBJECT_IMPL(NSGraphicsContext, NSObject)

namespace {
// Per thread, so a context made current on one thread is unseen by others; empty until set.
thread_local std::shared_ptr<NSGraphicsContext> current;
}  // namespace

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::graphicsContextWithCGContext(const CGContextRef& cg, bool flipped) {
    // No context is made without a CGContext, so cg_ in a context made here is never null.
    if (!cg) return nullptr;
    return alloc<NSGraphicsContext>(cg, flipped);
}

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::currentContext() { return current; }

void NSGraphicsContext::setCurrentContext(const std::shared_ptr<NSGraphicsContext>& context) { current = context; }

void NSGraphicsContext::saveGraphicsState() {
    if (current) current->cg_->saveGState();
}

void NSGraphicsContext::restoreGraphicsState() {
    if (current) current->cg_->restoreGState();
}

void NSGraphicsContext::setImageInterpolation(NSImageInterpolation interpolation) {
    interpolation_ = interpolation;
    cg_->setInterpolationQuality(static_cast<CGInterpolationQuality>(interpolation));
}

NSGraphicsContext::Scope::Scope(std::shared_ptr<NSGraphicsContext> context) : previous_(current) { current = std::move(context); }

NSGraphicsContext::Scope::~Scope() { current = std::move(previous_); }

}  // namespace mac
