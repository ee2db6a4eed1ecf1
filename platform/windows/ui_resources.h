#ifndef NIMBAL_UI_RESOURCES_H
#define NIMBAL_UI_RESOURCES_H
/* Resource numbers shared by the installer's resource script and its
   window code. Plain C preprocessor only: the resource compiler reads it. */

/* The program's icon: the lowest number, so it is also the file's icon. */
#define NIMBAL_ICON_RESOURCE 1

#endif
