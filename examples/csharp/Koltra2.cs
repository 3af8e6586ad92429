// P/Invoke declarations of the KOLTRA2 SDK for .NET hosts.
//
// The declarations follow include/KOLTRA2_SDK.h and the DLL's export table
// (the eight calls by their plain names, __stdcall). The project's tests
// compile them with Mono's mcs and run them under Mono against the Linux
// library on the simulated board (tests/csharp/): every call, every result
// code, and file names beyond ASCII.
//
// Windows: KOLTRA2_SDK.dll is a 32-bit DLL, so the host must run as a 32-bit
// process (PlatformTarget x86; AnyCPU with "Prefer 32-bit" also works). Put
// KOLTRA2_SDK.dll beside the program, with the board's own zqlib.dll, or the
// simulated board's bin\sim\zqlib.dll for a host without a board.
//
// Linux (Mono): Mono finds the SDK for "KOLTRA2_SDK.dll" as libKOLTRA2_SDK.so
// on the loader's path (the development package's link); with the run-time
// package alone, map it to the library in the program's .config:
//   <configuration>
//     <dllmap dll="KOLTRA2_SDK.dll" target="libKOLTRA2_SDK.so.1"/>
//   </configuration>
//
// Usage:
//   int result = Koltra2.LoadMotion(@"C:\motions\wave.txt");
//   if (result != Koltra2.OK) { Console.WriteLine(Koltra2.ResultName(result)); }
//   Koltra2.PlayMotion(1);
//   bool running = Koltra2.GetStatus() == Koltra2.BUSY;
using System.Runtime.InteropServices;

public static class Koltra2
{
    private const string Library = "KOLTRA2_SDK.dll";

    // Result codes, returned by every call but GetValue, with what each means
    // as KOLTRA2_ResultMeaning in the header says it.
    public const int OK = 0;         // done
    public const int ERR_FILE = 1;   // the motion file name is empty, or the file cannot be opened
    public const int ERR_FORMAT = 2; // the motion file names no known format, or cannot be compiled
    public const int ERR_COMM = 3;   // the link did not open, or a transfer failed
    public const int BUSY = 4;       // a motion is running
    public const int ERR_RANGE = 5;  // the variable number is above 255

    // fileName goes as UTF-16 with its terminating zero (CharSet.Unicode).
    [DllImport(Library, EntryPoint = "KOLTRA2_LoadMotion", CallingConvention = CallingConvention.StdCall,
               CharSet = CharSet.Unicode, ExactSpelling = true)]
    public static extern int LoadMotion(string fileName);

    // The motion number's low 16 bits are sent.
    [DllImport(Library, EntryPoint = "KOLTRA2_PlayMotion", CallingConvention = CallingConvention.StdCall,
               ExactSpelling = true)]
    public static extern int PlayMotion(int motionNumber);

    [DllImport(Library, EntryPoint = "KOLTRA2_StopMotion", CallingConvention = CallingConvention.StdCall,
               ExactSpelling = true)]
    public static extern int StopMotion();

    [DllImport(Library, EntryPoint = "KOLTRA2_CancelMotion", CallingConvention = CallingConvention.StdCall,
               ExactSpelling = true)]
    public static extern int CancelMotion();

    // OK: no motion runs; BUSY: one does; ERR_COMM: the board could not be asked.
    [DllImport(Library, EntryPoint = "KOLTRA2_GetStatus", CallingConvention = CallingConvention.StdCall,
               ExactSpelling = true)]
    public static extern int GetStatus();

    // The variable's signed 16-bit value (C short); 0 on any failure.
    [DllImport(Library, EntryPoint = "KOLTRA2_GetValue", CallingConvention = CallingConvention.StdCall,
               ExactSpelling = true)]
    public static extern short GetValue(int number);

    // The number is unsigned in C: above 255 gives ERR_RANGE, nothing sent.
    [DllImport(Library, EntryPoint = "KOLTRA2_SetValue", CallingConvention = CallingConvention.StdCall,
               ExactSpelling = true)]
    public static extern int SetValue(uint number, int value);

    // 0 off, any other value on.
    [DllImport(Library, EntryPoint = "KOLTRA2_ServoPower", CallingConvention = CallingConvention.StdCall,
               ExactSpelling = true)]
    public static extern int ServoPower(int on);

    // The code's C name, as KOLTRA2_ResultName in the header gives it.
    public static string ResultName(int result)
    {
        switch (result)
        {
            case OK: return "KOLTRA2_OK";
            case ERR_FILE: return "KOLTRA2_ERR_FILE";
            case ERR_FORMAT: return "KOLTRA2_ERR_FORMAT";
            case ERR_COMM: return "KOLTRA2_ERR_COMM";
            case BUSY: return "KOLTRA2_BUSY";
            case ERR_RANGE: return "KOLTRA2_ERR_RANGE";
            default: return "KOLTRA2_UNKNOWN";
        }
    }
}
