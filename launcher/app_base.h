// The smallest application framework `frontend` needs: one application
// object whose InitInstance() does the program's work.
#pragma once

class CAppBase {
public:
    constexpr CAppBase() = default;
    virtual ~CAppBase() = default;

    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    // Returns true when the application wants to go on running after
    // initialisation and false when it has finished its work.
    virtual bool InitInstance() { return true; }
};
