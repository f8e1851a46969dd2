/* The address-book interface library: a flat C interface over fixed-size records.
 *
 * Every function answers a 32-bit status (0 on success) or, for a handle, NULL on failure; no
 * exception ever leaves the library. Records cross by value: Add copies them in, GetAt copies
 * them out. Texts are zero-terminated UTF-16 arrays in the machine's byte order. The header is
 * plain C11. All functions are to be called from the host's main thread. */
#ifndef LISTERNAK_LISTERNAK_H
#define LISTERNAK_LISTERNAK_H

#include <stddef.h>
#include <stdint.h>

#include "platform/cf/CFRuntime.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(LSTK_BUILDING)
#define LSTK_EXPORT __attribute__((visibility("default")))
#else
#define LSTK_EXPORT
#endif

/* ---- Status codes -------------------------------------------------------------------------- */

typedef enum {
    LSTKERR_NOERR = 0,
    LSTKERR_OTHER = 0x20000001,        /* unexpected failure */
    LSTKERR_LIMIT_OVER = 0x20000002,   /* records left out at a kind's limit */
    LSTKERR_PAB_AUTH = 0x20000003,     /* address-book password refused */
    LSTKERR_CANCEL = 0x20000004,       /* cancelled, or overwrite declined */
    LSTKERR_INDEX = 0x20000005,        /* record index out of range */
    LSTKERR_PARAM = 0x20000006,        /* bad argument */
    LSTKERR_FILE_FORMAT = 0x20000008,  /* bad file content */
    LSTKERR_NULL_DATA = 0x2000000a,    /* NULL record set */
    LSTKERR_MEMORY = 0x2000000b,       /* out of memory */
    LSTKERR_DEVICE_BUSY = 0x2000000e,  /* device busy or held by another client */
    LSTKERR_PAB_BUSY = 0x2000000f,     /* device address book busy */
    LSTKERR_DUPLICATE = 0x20000010,    /* PC-fax entry already in the file */
    LSTKERR_PAB_CHECKSUM = 0x20000011, /* device address-book checksum error */
    LSTKERR_PAB_IN_USE = 0x20000012,   /* device address-book data in use */
    LSTKERR_NO_BUNDLE = 0x20000101,    /* the library's bundle cannot be found */
    LSTKERR_FILE_IO = 0x20000102,      /* file input or output failed */
    LSTKSTATUS_ONLINE = 0x21000001     /* device on line (LstkDevice_GetStatus) */
} LSTKERR;

/* ---- Records ------------------------------------------------------------------------------- */

/* The layouts are part of the interface: callers fill records by offset. */

typedef struct tag_LSTK_MYFAX {
    uint16_t id;
    UniChar name[33];
    UniChar faxNumber[51];
    UniChar company[65];
    UniChar note[255];
    uint8_t commMode; /* not interpreted */
    uint8_t padding1[5];
    int64_t timestamp; /* seconds since 1970-01-01 UTC */
    UniChar reserved[65];
    uint8_t padding2[6];
} LSTK_MYFAX;

typedef struct tag_LSTK_MYFAX_GROUP {
    uint16_t id;
    UniChar name[33];
    uint8_t padding1[4];
    int64_t timestamp;
    uint16_t memberCount;
    uint16_t memberIds[30];
    uint8_t padding2[2];
} LSTK_MYFAX_GROUP;

typedef struct tag_LSTK_FAX {
    uint16_t id;
    UniChar name[33];
    UniChar faxNumber[51];
    uint8_t flag; /* the device entry's flag */
    uint8_t padding1;
} LSTK_FAX;

typedef struct tag_LSTK_FAX_GROUP {
    uint16_t id;
    UniChar name[33];
    uint16_t memberCount;
    uint16_t memberIds[200];
} LSTK_FAX_GROUP;

typedef struct tag_LSTK_EMAIL {
    uint16_t id;
    UniChar name[33];
    UniChar address[65];
} LSTK_EMAIL;

/* The member count comes before the name here, unlike the other groups. */
typedef struct tag_LSTK_EMAIL_GROUP {
    uint16_t id;
    uint16_t memberCount;
    UniChar name[33];
    uint16_t memberIds[10];
} LSTK_EMAIL_GROUP;

typedef struct tag_LSTK_SERVERADDRESS {
    uint16_t id;
    uint8_t type; /* server type as the device codes it */
    uint8_t padding1;
    UniChar name[33];
    UniChar address[65];
    uint16_t port;
    UniChar loginName[98];
    UniChar password[33];
    UniChar pathName[97];
    UniChar shareName[33];
} LSTK_SERVERADDRESS;

typedef struct tag_LSTK_EMAIL_SUBJECT {
    UniChar subject[51];
} LSTK_EMAIL_SUBJECT;

typedef struct tag_LSTK_EMAIL_BODY {
    UniChar body[201];
} LSTK_EMAIL_BODY;

#ifdef __cplusplus
#define LSTK_STATIC_ASSERT static_assert
#else
#define LSTK_STATIC_ASSERT _Static_assert
#endif
#define LSTK_ASSERT_FIELD(Record, field, offset) \
    LSTK_STATIC_ASSERT(offsetof(struct Record, field) == (offset), #Record "." #field)
#define LSTK_ASSERT_SIZE(Record, size) \
    LSTK_STATIC_ASSERT(sizeof(struct Record) == (size), #Record " size")

LSTK_ASSERT_SIZE(tag_LSTK_MYFAX, 960);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, id, 0);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, name, 2);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, faxNumber, 68);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, company, 170);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, note, 300);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, commMode, 810);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, padding1, 811);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, timestamp, 816);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, reserved, 824);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX, padding2, 954);

LSTK_ASSERT_SIZE(tag_LSTK_MYFAX_GROUP, 144);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX_GROUP, id, 0);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX_GROUP, name, 2);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX_GROUP, padding1, 68);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX_GROUP, timestamp, 72);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX_GROUP, memberCount, 80);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX_GROUP, memberIds, 82);
LSTK_ASSERT_FIELD(tag_LSTK_MYFAX_GROUP, padding2, 142);

LSTK_ASSERT_SIZE(tag_LSTK_FAX, 172);
LSTK_ASSERT_FIELD(tag_LSTK_FAX, id, 0);
LSTK_ASSERT_FIELD(tag_LSTK_FAX, name, 2);
LSTK_ASSERT_FIELD(tag_LSTK_FAX, faxNumber, 68);
LSTK_ASSERT_FIELD(tag_LSTK_FAX, flag, 170);
LSTK_ASSERT_FIELD(tag_LSTK_FAX, padding1, 171);

LSTK_ASSERT_SIZE(tag_LSTK_FAX_GROUP, 470);
LSTK_ASSERT_FIELD(tag_LSTK_FAX_GROUP, id, 0);
LSTK_ASSERT_FIELD(tag_LSTK_FAX_GROUP, name, 2);
LSTK_ASSERT_FIELD(tag_LSTK_FAX_GROUP, memberCount, 68);
LSTK_ASSERT_FIELD(tag_LSTK_FAX_GROUP, memberIds, 70);

LSTK_ASSERT_SIZE(tag_LSTK_EMAIL, 198);
LSTK_ASSERT_FIELD(tag_LSTK_EMAIL, id, 0);
LSTK_ASSERT_FIELD(tag_LSTK_EMAIL, name, 2);
LSTK_ASSERT_FIELD(tag_LSTK_EMAIL, address, 68);

LSTK_ASSERT_SIZE(tag_LSTK_EMAIL_GROUP, 90);
LSTK_ASSERT_FIELD(tag_LSTK_EMAIL_GROUP, id, 0);
LSTK_ASSERT_FIELD(tag_LSTK_EMAIL_GROUP, memberCount, 2);
LSTK_ASSERT_FIELD(tag_LSTK_EMAIL_GROUP, name, 4);
LSTK_ASSERT_FIELD(tag_LSTK_EMAIL_GROUP, memberIds, 70);

LSTK_ASSERT_SIZE(tag_LSTK_SERVERADDRESS, 724);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, id, 0);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, type, 2);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, padding1, 3);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, name, 4);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, address, 70);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, port, 200);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, loginName, 202);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, password, 398);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, pathName, 464);
LSTK_ASSERT_FIELD(tag_LSTK_SERVERADDRESS, shareName, 658);

LSTK_ASSERT_SIZE(tag_LSTK_EMAIL_SUBJECT, 102);
LSTK_ASSERT_FIELD(tag_LSTK_EMAIL_SUBJECT, subject, 0);
LSTK_ASSERT_SIZE(tag_LSTK_EMAIL_BODY, 402);
LSTK_ASSERT_FIELD(tag_LSTK_EMAIL_BODY, body, 0);

#undef LSTK_ASSERT_FIELD
#undef LSTK_ASSERT_SIZE
#undef LSTK_STATIC_ASSERT

/* ---- Start-up ------------------------------------------------------------------------------ */

/* Registers the library logger (once per process), finds the library's bundle and reads the
 * logger settings; LSTKERR_NO_BUNDLE when the bundle cannot be found. */
LSTK_EXPORT uint32_t Lstk_Initialize(void);
/* Keeps a copy of the help folder's POSIX path; NULL clears it. */
LSTK_EXPORT uint32_t Lstk_SetHelpFileName(CFStringRef helpFolder);

/* ---- Record sets --------------------------------------------------------------------------- */

/* Nine limits (default 500, 500, 200, 6, 100, 10, 32, 1, 1) and nine record arrays. */
typedef struct LSTKDATA LSTKDATA;

/* NULL when it cannot be allocated. */
LSTK_EXPORT LSTKDATA* LSTKData_Create(void);
/* NULL is ignored. */
LSTK_EXPORT void LSTKData_Delete(LSTKDATA* data);

/* For each kind: SetLimit stores the limit as given; GetCount is 0 for NULL; GetAt copies the
 * record (nothing for a NULL out) or answers LSTKERR_INDEX; Add appends as many records as the
 * limit leaves room for and answers LSTKERR_LIMIT_OVER when any were left out. */
LSTK_EXPORT uint32_t LSTKData_SetLimit_MyFax(LSTKDATA* data, int32_t limit);
LSTK_EXPORT int32_t LSTKData_GetCount_MyFax(const LSTKDATA* data);
LSTK_EXPORT uint32_t LSTKData_GetAt_MyFax(const LSTKDATA* data, int32_t index, LSTK_MYFAX* out);
LSTK_EXPORT uint32_t LSTKData_Add_MyFax(LSTKDATA* data, int32_t count, const LSTK_MYFAX* records);

LSTK_EXPORT uint32_t LSTKData_SetLimit_MyFaxGroup(LSTKDATA* data, int32_t limit);
LSTK_EXPORT int32_t LSTKData_GetCount_MyFaxGroup(const LSTKDATA* data);
LSTK_EXPORT uint32_t LSTKData_GetAt_MyFaxGroup(const LSTKDATA* data, int32_t index,
                                               LSTK_MYFAX_GROUP* out);
LSTK_EXPORT uint32_t LSTKData_Add_MyFaxGroup(LSTKDATA* data, int32_t count,
                                             const LSTK_MYFAX_GROUP* records);

LSTK_EXPORT uint32_t LSTKData_SetLimit_Fax(LSTKDATA* data, int32_t limit);
LSTK_EXPORT int32_t LSTKData_GetCount_Fax(const LSTKDATA* data);
LSTK_EXPORT uint32_t LSTKData_GetAt_Fax(const LSTKDATA* data, int32_t index, LSTK_FAX* out);
LSTK_EXPORT uint32_t LSTKData_Add_Fax(LSTKDATA* data, int32_t count, const LSTK_FAX* records);

LSTK_EXPORT uint32_t LSTKData_SetLimit_FaxGroup(LSTKDATA* data, int32_t limit);
LSTK_EXPORT int32_t LSTKData_GetCount_FaxGroup(const LSTKDATA* data);
LSTK_EXPORT uint32_t LSTKData_GetAt_FaxGroup(const LSTKDATA* data, int32_t index,
                                             LSTK_FAX_GROUP* out);
LSTK_EXPORT uint32_t LSTKData_Add_FaxGroup(LSTKDATA* data, int32_t count,
                                           const LSTK_FAX_GROUP* records);

LSTK_EXPORT uint32_t LSTKData_SetLimit_EMail(LSTKDATA* data, int32_t limit);
LSTK_EXPORT int32_t LSTKData_GetCount_EMail(const LSTKDATA* data);
LSTK_EXPORT uint32_t LSTKData_GetAt_EMail(const LSTKDATA* data, int32_t index, LSTK_EMAIL* out);
LSTK_EXPORT uint32_t LSTKData_Add_EMail(LSTKDATA* data, int32_t count, const LSTK_EMAIL* records);

LSTK_EXPORT uint32_t LSTKData_SetLimit_EMailGroup(LSTKDATA* data, int32_t limit);
LSTK_EXPORT int32_t LSTKData_GetCount_EMailGroup(const LSTKDATA* data);
LSTK_EXPORT uint32_t LSTKData_GetAt_EMailGroup(const LSTKDATA* data, int32_t index,
                                               LSTK_EMAIL_GROUP* out);
LSTK_EXPORT uint32_t LSTKData_Add_EMailGroup(LSTKDATA* data, int32_t count,
                                             const LSTK_EMAIL_GROUP* records);

LSTK_EXPORT uint32_t LSTKData_SetLimit_ServerAddress(LSTKDATA* data, int32_t limit);
LSTK_EXPORT int32_t LSTKData_GetCount_ServerAddress(const LSTKDATA* data);
LSTK_EXPORT uint32_t LSTKData_GetAt_ServerAddress(const LSTKDATA* data, int32_t index,
                                                  LSTK_SERVERADDRESS* out);
LSTK_EXPORT uint32_t LSTKData_Add_ServerAddress(LSTKDATA* data, int32_t count,
                                                const LSTK_SERVERADDRESS* records);

LSTK_EXPORT uint32_t LSTKData_SetLimit_EMailSubject(LSTKDATA* data, int32_t limit);
LSTK_EXPORT int32_t LSTKData_GetCount_EMailSubject(const LSTKDATA* data);
LSTK_EXPORT uint32_t LSTKData_GetAt_EMailSubject(const LSTKDATA* data, int32_t index,
                                                 LSTK_EMAIL_SUBJECT* out);
LSTK_EXPORT uint32_t LSTKData_Add_EMailSubject(LSTKDATA* data, int32_t count,
                                               const LSTK_EMAIL_SUBJECT* records);

LSTK_EXPORT uint32_t LSTKData_SetLimit_EMailBody(LSTKDATA* data, int32_t limit);
LSTK_EXPORT int32_t LSTKData_GetCount_EMailBody(const LSTKDATA* data);
LSTK_EXPORT uint32_t LSTKData_GetAt_EMailBody(const LSTKDATA* data, int32_t index,
                                              LSTK_EMAIL_BODY* out);
LSTK_EXPORT uint32_t LSTKData_Add_EMailBody(LSTKDATA* data, int32_t count,
                                            const LSTK_EMAIL_BODY* records);

/* ---- PC-fax address files ------------------------------------------------------------------ */

/* The folder of the PC-fax files as a POSIX path (caller releases); NULL on failure. */
LSTK_EXPORT CFStringRef LstkGADFile_GetFileDirectory(void);
/* The names of the folder's ".pxd" files, each followed by U+0000 (caller releases); NULL when
 * the folder is missing. */
LSTK_EXPORT CFStringRef LstkGADFile_GetFileList(void);
/* Appends the file's PC-fax entries and groups to out under its limits. */
LSTK_EXPORT uint32_t LstkGADFile_Read(CFStringRef path, LSTKDATA* out);
/* Replaces the file with the set's PC-fax entries and groups, creating missing folders. */
LSTK_EXPORT uint32_t LstkGADFile_Write(CFStringRef path, const LSTKDATA* data);
/* Writes newData unless the file changed meanwhile and the user declines (flag 0x20); flag 0x40
 * only re-reads. The file as it is afterwards is appended to outNewData. */
LSTK_EXPORT uint32_t LstkGADFile_Update(CFStringRef path, const LSTKDATA* oldData,
                                        const LSTKDATA* newData, LSTKDATA* outNewData,
                                        uint32_t flags);
/* Appends add's PC-fax entries and groups to the file with fresh ids. */
LSTK_EXPORT uint32_t LstkGADFile_Add(CFStringRef path, const LSTKDATA* add);

/* ---- CSV import and export ----------------------------------------------------------------- */

/* Kind 0 fax numbers, 1 e-mail addresses, 2 PC-fax entries; owner is not used. */
LSTK_EXPORT uint32_t Lstk_Import(void* owner, CFStringRef path, int32_t kind, LSTKDATA* data);
LSTK_EXPORT uint32_t Lstk_Export(CFStringRef path, int32_t kind, const LSTKDATA* data);

/* ---- Backup files and cipher --------------------------------------------------------------- */

/* Blowfish ECB under the keyLength bytes at key; a last part of fewer than 8 bytes is filled up
 * with zeros. Encode writes size rounded up to a multiple of 8 bytes and answers that count;
 * Decode reads that many and writes size bytes. Nothing happens for a NULL pointer. */
LSTK_EXPORT uint32_t Lstk_Encode(const void* key, int32_t keyLength, void* out, const void* in,
                                 uint32_t size);
LSTK_EXPORT void Lstk_Decode(const void* key, int32_t keyLength, void* out, const void* in,
                             uint32_t size);
/* Writes the set's device kinds as a backup file (mode 0600, replaced in one step). */
LSTK_EXPORT uint32_t Lstk_Backup(CFStringRef path, const LSTKDATA* data);
/* Replaces out's device kinds that the file sets; LSTKERR_FILE_FORMAT for a bad file. */
LSTK_EXPORT uint32_t Lstk_Restore(CFStringRef path, LSTKDATA* out);

/* ---- Device -------------------------------------------------------------------------------- */

/* Flags: 0x1 certify, 0x2 use the given passcode first, 0x4 ask for it, 0x8 the administrator
 * lock (else the fax lock), 0x10 ask again after a rejection, 0x20 ask before overwriting
 * changes made on the device meanwhile, 0x40 only read back, 0x800 no progress window. */

/* Type 0 USB (the bundle's "usb" ids), 1 network at address; LSTKERR_OTHER for another type. */
LSTK_EXPORT uint32_t LstkDevice_SetDestinationDevice(void* owner, uint16_t connectionType,
                                                     CFStringRef address);
/* LSTKSTATUS_ONLINE, LSTKERR_DEVICE_BUSY when another client holds the device, LSTKERR_OTHER
 * when it is not on line. */
LSTK_EXPORT uint32_t LstkDevice_GetStatus(void* owner, uint32_t flags);
/* Replaces out's device kinds with the device's address book. */
LSTK_EXPORT uint32_t LstkDevice_ReadData(void* owner, LSTKDATA* out, uint32_t flags,
                                         CFStringRef password);
/* Writes newData where it differs from oldData, then reads the device into outNewData;
 * LSTKERR_PAB_IN_USE when a fax job kept the fax part from being written. */
LSTK_EXPORT uint32_t LstkDevice_UpdateData(void* owner, const LSTKDATA* oldData,
                                           const LSTKDATA* newData, LSTKDATA* outNewData,
                                           uint32_t flags, CFStringRef password);
/* Proves the passcode (left in password) against the lock; at most three attempts. */
LSTK_EXPORT uint32_t LstkDevice_CertificationPassword(void* owner, uint32_t flags,
                                                      CFMutableStringRef password);

#ifdef __cplusplus
}
#endif

#endif /* LISTERNAK_LISTERNAK_H */
