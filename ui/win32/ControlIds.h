#pragma once

// The controls' identifiers, by which the window routes their notifications and test drivers
// and accessibility tools find them. 1 and 2 are left out: the dialog manager sends them for
// Enter and Esc.
enum ControlId : int {
    idPanSettings = 100,
    idBtnTriDraw,
    idRgAlgo,
    idRgAlgoItem0, // the four items follow in order
    idRgAlgoItem1,
    idRgAlgoItem2,
    idRgAlgoItem3,
    idLabStatus,
    idLabCodeTime,
    idEdIter,
    idLabel1,
    idGroupBox1,
    idButton1,
    idLabMeanTime,
    idLabCount,
    idGroupBox2,
    idLabel2,
    idEdAutoIter,
    idBtnAutoStart,
    idCbDraw,
};

// The window classes of the form and of its panel.
#define TRILAB_FORM_CLASS L"TFormMain"
#define TRILAB_PANEL_CLASS L"TPanel"
