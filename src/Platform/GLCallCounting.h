// Counts every GL call of the file that includes it (after <epoxy/gl.h>):
// each GL entry point used there goes through one increment of
// GLCallCounting::Calls, so benchmarks can report what reaches GL per draw.
// Add an entry point here before using it in such a file.
#pragma once
#include <cstdint>

namespace GLCallCounting {
// An inline variable is one object shared by the whole program, so files that include this header
// add to the same total. It is a plain integer without locking, and nothing here resets it: a
// measurement takes the difference of two readings, such as 1250 - 1200 = 50 calls.
inline uint64_t Calls = 0;
}  // namespace GLCallCounting

// The comma expression adds one, then has the value of the GL call, so it fits wherever the plain
// call did. Since fn is used only with ##, it is pasted unexpanded: glClear becomes epoxy_glClear,
// the name epoxy itself declares.
#define ZV_COUNTED_GL(fn, ...) (++::GLCallCounting::Calls, epoxy_##fn(__VA_ARGS__))
#undef glActiveTexture
// epoxy defines each GL name as a macro of its own, so the #undef must precede the new definition.
// This is also why epoxy's header has to come first.
#define glActiveTexture(...) ZV_COUNTED_GL(glActiveTexture, __VA_ARGS__)
#undef glAlphaFunc
#define glAlphaFunc(...) ZV_COUNTED_GL(glAlphaFunc, __VA_ARGS__)
#undef glBindFramebuffer
#define glBindFramebuffer(...) ZV_COUNTED_GL(glBindFramebuffer, __VA_ARGS__)
#undef glBindRenderbuffer
#define glBindRenderbuffer(...) ZV_COUNTED_GL(glBindRenderbuffer, __VA_ARGS__)
#undef glBindTexture
// Calls are counted, not changes of state: binding the texture that is already bound still adds
// one.
#define glBindTexture(...) ZV_COUNTED_GL(glBindTexture, __VA_ARGS__)
#undef glBlendFunc
#define glBlendFunc(...) ZV_COUNTED_GL(glBlendFunc, __VA_ARGS__)
#undef glBlitFramebuffer
#define glBlitFramebuffer(...) ZV_COUNTED_GL(glBlitFramebuffer, __VA_ARGS__)
#undef glCheckFramebufferStatus
// The status returned by GL passes through the comma expression, so it can be compared directly.
#define glCheckFramebufferStatus(...) ZV_COUNTED_GL(glCheckFramebufferStatus, __VA_ARGS__)
#undef glClear
// Clearing colour, depth and stencil with one combined mask counts as one call.
#define glClear(...) ZV_COUNTED_GL(glClear, __VA_ARGS__)
#undef glClearColor
#define glClearColor(...) ZV_COUNTED_GL(glClearColor, __VA_ARGS__)
#undef glClearDepth
// The call keeps GL's own prototype, so a float argument widens to double as usual.
#define glClearDepth(...) ZV_COUNTED_GL(glClearDepth, __VA_ARGS__)
#undef glClearStencil
#define glClearStencil(...) ZV_COUNTED_GL(glClearStencil, __VA_ARGS__)
#undef glClientActiveTexture
#define glClientActiveTexture(...) ZV_COUNTED_GL(glClientActiveTexture, __VA_ARGS__)
#undef glClipPlane
#define glClipPlane(...) ZV_COUNTED_GL(glClipPlane, __VA_ARGS__)
#undef glColor4f
#define glColor4f(...) ZV_COUNTED_GL(glColor4f, __VA_ARGS__)
#undef glColorMask
#define glColorMask(...) ZV_COUNTED_GL(glColorMask, __VA_ARGS__)
#undef glColorMaterial
#define glColorMaterial(...) ZV_COUNTED_GL(glColorMaterial, __VA_ARGS__)
#undef glColorPointer
#define glColorPointer(...) ZV_COUNTED_GL(glColorPointer, __VA_ARGS__)
#undef glCullFace
#define glCullFace(...) ZV_COUNTED_GL(glCullFace, __VA_ARGS__)
#undef glDeleteFramebuffers
#define glDeleteFramebuffers(...) ZV_COUNTED_GL(glDeleteFramebuffers, __VA_ARGS__)
#undef glDeleteRenderbuffers
// Deleting 10 textures in one call adds 1; deleting them one by one adds 10.
#define glDeleteRenderbuffers(...) ZV_COUNTED_GL(glDeleteRenderbuffers, __VA_ARGS__)
#undef glDeleteTextures
#define glDeleteTextures(...) ZV_COUNTED_GL(glDeleteTextures, __VA_ARGS__)
#undef glDepthFunc
#define glDepthFunc(...) ZV_COUNTED_GL(glDepthFunc, __VA_ARGS__)
#undef glDepthMask
#define glDepthMask(...) ZV_COUNTED_GL(glDepthMask, __VA_ARGS__)
#undef glDepthRange
#define glDepthRange(...) ZV_COUNTED_GL(glDepthRange, __VA_ARGS__)
#undef glDisable
#define glDisable(...) ZV_COUNTED_GL(glDisable, __VA_ARGS__)
#undef glDisableClientState
#define glDisableClientState(...) ZV_COUNTED_GL(glDisableClientState, __VA_ARGS__)
#undef glDrawArrays
// Adds one however many vertices are drawn, so the total says nothing about geometry size.
#define glDrawArrays(...) ZV_COUNTED_GL(glDrawArrays, __VA_ARGS__)
#undef glDrawElements
#define glDrawElements(...) ZV_COUNTED_GL(glDrawElements, __VA_ARGS__)
#undef glEnable
#define glEnable(...) ZV_COUNTED_GL(glEnable, __VA_ARGS__)
#undef glEnableClientState
#define glEnableClientState(...) ZV_COUNTED_GL(glEnableClientState, __VA_ARGS__)
#undef glFlush
// With no arguments __VA_ARGS__ is empty and the expansion ends in a plain epoxy_glFlush().
#define glFlush(...) ZV_COUNTED_GL(glFlush, __VA_ARGS__)
#undef glFramebufferRenderbuffer
#define glFramebufferRenderbuffer(...) ZV_COUNTED_GL(glFramebufferRenderbuffer, __VA_ARGS__)
#undef glFramebufferTexture2D
#define glFramebufferTexture2D(...) ZV_COUNTED_GL(glFramebufferTexture2D, __VA_ARGS__)
#undef glFrontFace
#define glFrontFace(...) ZV_COUNTED_GL(glFrontFace, __VA_ARGS__)
#undef glGenFramebuffers
#define glGenFramebuffers(...) ZV_COUNTED_GL(glGenFramebuffers, __VA_ARGS__)
#undef glGenRenderbuffers
#define glGenRenderbuffers(...) ZV_COUNTED_GL(glGenRenderbuffers, __VA_ARGS__)
#undef glGenTextures
#define glGenTextures(...) ZV_COUNTED_GL(glGenTextures, __VA_ARGS__)
#undef glGetIntegerv
// Queries count too, although they draw nothing.
#define glGetIntegerv(...) ZV_COUNTED_GL(glGetIntegerv, __VA_ARGS__)
#undef glGetString
// The returned string pointer reaches the caller unchanged.
#define glGetString(...) ZV_COUNTED_GL(glGetString, __VA_ARGS__)
#undef glLightModelfv
#define glLightModelfv(...) ZV_COUNTED_GL(glLightModelfv, __VA_ARGS__)
#undef glLightModeli
#define glLightModeli(...) ZV_COUNTED_GL(glLightModeli, __VA_ARGS__)
#undef glLightf
#define glLightf(...) ZV_COUNTED_GL(glLightf, __VA_ARGS__)
#undef glLightfv
#define glLightfv(...) ZV_COUNTED_GL(glLightfv, __VA_ARGS__)
#undef glLoadMatrixf
// A whole matrix of 16 values is one call.
#define glLoadMatrixf(...) ZV_COUNTED_GL(glLoadMatrixf, __VA_ARGS__)
#undef glMaterialf
#define glMaterialf(...) ZV_COUNTED_GL(glMaterialf, __VA_ARGS__)
#undef glMaterialfv
#define glMaterialfv(...) ZV_COUNTED_GL(glMaterialfv, __VA_ARGS__)
#undef glMatrixMode
#define glMatrixMode(...) ZV_COUNTED_GL(glMatrixMode, __VA_ARGS__)
#undef glMultiTexCoord2f
#define glMultiTexCoord2f(...) ZV_COUNTED_GL(glMultiTexCoord2f, __VA_ARGS__)
#undef glNormal3f
#define glNormal3f(...) ZV_COUNTED_GL(glNormal3f, __VA_ARGS__)
#undef glNormalPointer
#define glNormalPointer(...) ZV_COUNTED_GL(glNormalPointer, __VA_ARGS__)
#undef glPixelStorei
#define glPixelStorei(...) ZV_COUNTED_GL(glPixelStorei, __VA_ARGS__)
#undef glPolygonMode
#define glPolygonMode(...) ZV_COUNTED_GL(glPolygonMode, __VA_ARGS__)
#undef glProvokingVertex
// epoxy looks up an entry point when it is first called, so listing one here does not require the
// driver to offer it.
#define glProvokingVertex(...) ZV_COUNTED_GL(glProvokingVertex, __VA_ARGS__)
#undef glReadPixels
// Counts like a cheap state change even though it may wait for the GPU; the total measures calls,
// not time.
#define glReadPixels(...) ZV_COUNTED_GL(glReadPixels, __VA_ARGS__)
#undef glRenderbufferStorage
#define glRenderbufferStorage(...) ZV_COUNTED_GL(glRenderbufferStorage, __VA_ARGS__)
#undef glRenderbufferStorageMultisample
#define glRenderbufferStorageMultisample(...) ZV_COUNTED_GL(glRenderbufferStorageMultisample, __VA_ARGS__)
#undef glScissor
#define glScissor(...) ZV_COUNTED_GL(glScissor, __VA_ARGS__)
#undef glShadeModel
#define glShadeModel(...) ZV_COUNTED_GL(glShadeModel, __VA_ARGS__)
#undef glStencilFunc
#define glStencilFunc(...) ZV_COUNTED_GL(glStencilFunc, __VA_ARGS__)
#undef glStencilMask
#define glStencilMask(...) ZV_COUNTED_GL(glStencilMask, __VA_ARGS__)
#undef glStencilOp
// Setting the stencil function, mask and operation separately adds three.
#define glStencilOp(...) ZV_COUNTED_GL(glStencilOp, __VA_ARGS__)
#undef glTexCoordPointer
#define glTexCoordPointer(...) ZV_COUNTED_GL(glTexCoordPointer, __VA_ARGS__)
#undef glTexEnvf
#define glTexEnvf(...) ZV_COUNTED_GL(glTexEnvf, __VA_ARGS__)
#undef glTexEnvfv
#define glTexEnvfv(...) ZV_COUNTED_GL(glTexEnvfv, __VA_ARGS__)
#undef glTexEnvi
#define glTexEnvi(...) ZV_COUNTED_GL(glTexEnvi, __VA_ARGS__)
#undef glTexImage2D
#define glTexImage2D(...) ZV_COUNTED_GL(glTexImage2D, __VA_ARGS__)
#undef glTexParameteri
#define glTexParameteri(...) ZV_COUNTED_GL(glTexParameteri, __VA_ARGS__)
#undef glTexSubImage2D
// Adds one whatever the size of the updated area.
#define glTexSubImage2D(...) ZV_COUNTED_GL(glTexSubImage2D, __VA_ARGS__)
#undef glVertexPointer
// Setting vertex, normal and texture coordinate pointers and then drawing once with glDrawArrays
// adds 4.
#define glVertexPointer(...) ZV_COUNTED_GL(glVertexPointer, __VA_ARGS__)
#undef glViewport
// The list is in ASCII order, which makes a missing name easy to spot. A GL function absent from
// it still compiles through epoxy's own macro but escapes the count. A new entry needs both lines,
// the #undef and the #define.
#define glViewport(...) ZV_COUNTED_GL(glViewport, __VA_ARGS__)
