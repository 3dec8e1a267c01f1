// The helper's signature text, carried in the data of every component library that links it.
#ifndef VORN_SIGNATURE_H
#define VORN_SIGNATURE_H

extern const char vorn_script_helper_signature[];

// Referenced from the constructor so that the linker keeps the signature in every component.
void vorn_keep_signature();

#endif
