// The C# declarations of examples/csharp/Koltra2.cs as a .NET host uses
// them, here under Mono on Linux against the SDK's shared library, on the
// simulated board in strict mode: every call, every result code, a motion
// file named beyond ASCII (UTF-16 surrogates too), a variable's sign, and
// each code's name.
//
//   mono Koltra2Test.exe EXAMPLES_FOLDER SCRATCH_FOLDER
//
// Exit code 0 when every check passed.
using System;
using System.IO;
using System.Runtime.InteropServices;

// The simulated board's back door (zqsim.h), which a real board's library
// does not have.
static class SimulatedBoard
{
    private const string Library = "zqlib.dll";

    [DllImport(Library)] public static extern void zqsimReset();
    [DllImport(Library)] public static extern void zqsimSetStrict(int on);
    [DllImport(Library)] public static extern int zqsimViolations();
    [DllImport(Library)] public static extern int zqsimLinkOpen();
    [DllImport(Library)] public static extern void zqsimFailAllOpens(int on);
    [DllImport(Library)] public static extern UIntPtr zqsimReadBoard(uint address, byte[] data,
                                                                      UIntPtr length);
}

static class Koltra2Test
{
    private static int failures;

    private static void Expect(string call, int result, int expected)
    {
        bool ok = result == expected;
        Console.WriteLine("{0,-34} -> {1}{2}", call, result, ok ? "" : "  (expected " + expected + ")");
        if (!ok)
        {
            ++failures;
        }
    }

    private static void ExpectText(string what, string text, string expected)
    {
        if (text != expected)
        {
            Console.WriteLine("{0}: \"{1}\", expected \"{2}\"", what, text, expected);
            ++failures;
        }
    }

    private static int Main(string[] arguments)
    {
        string examples = arguments[0];
        string scratch = arguments[1];
        // A name the ANSI conversions would lose: Latin, CJK, and a
        // character outside the Basic Multilingual Plane.
        string name = "wave_\u00f1\u00fc_\u6ce2_\U0001F600";
        string wave = Path.Combine(scratch, name + ".txt");
        File.Copy(Path.Combine(examples, "wave.txt"), wave, true);
        string unknownFormat = Path.Combine(scratch, name + "_format.txt");
        File.WriteAllText(unknownFormat, "_MOTION_FORMAT:[POSEDEF_V9]\n");

        SimulatedBoard.zqsimReset();
        SimulatedBoard.zqsimSetStrict(1);

        Expect("LoadMotion(" + name + ")", Koltra2.LoadMotion(wave), Koltra2.OK);
        byte[] image = new byte[4];
        SimulatedBoard.zqsimReadBoard(0x201A00, image, (UIntPtr)image.Length);
        Expect("board byte 0x201A00 after the load", image[0] != 0 ? 1 : 0, 1);
        Expect("ServoPower(1)", Koltra2.ServoPower(1), Koltra2.OK);
        Expect("PlayMotion(1)", Koltra2.PlayMotion(1), Koltra2.OK);
        Expect("GetStatus() while it runs", Koltra2.GetStatus(), Koltra2.BUSY);
        Expect("LoadMotion() while it runs", Koltra2.LoadMotion(wave), Koltra2.BUSY);
        Expect("SetValue(10, -5)", Koltra2.SetValue(10, -5), Koltra2.OK);
        Expect("GetValue(10)", Koltra2.GetValue(10), -5);
        Expect("SetValue(255, 32767)", Koltra2.SetValue(255, 32767), Koltra2.OK);
        Expect("GetValue(255)", Koltra2.GetValue(255), 32767);
        Expect("SetValue(256, 1)", Koltra2.SetValue(256, 1), Koltra2.ERR_RANGE);
        Expect("StopMotion()", Koltra2.StopMotion(), Koltra2.OK);
        Expect("CancelMotion()", Koltra2.CancelMotion(), Koltra2.OK);
        Expect("GetStatus() after the cancel", Koltra2.GetStatus(), Koltra2.OK);
        Expect("ServoPower(0)", Koltra2.ServoPower(0), Koltra2.OK);
        Expect("LoadMotion(a missing file)", Koltra2.LoadMotion(Path.Combine(scratch, name + "_none.txt")),
               Koltra2.ERR_FILE);
        Expect("LoadMotion(an unknown format)", Koltra2.LoadMotion(unknownFormat), Koltra2.ERR_FORMAT);
        SimulatedBoard.zqsimFailAllOpens(1);
        Expect("GetStatus() with no link", Koltra2.GetStatus(), Koltra2.ERR_COMM);
        Expect("GetValue(10) with no link", Koltra2.GetValue(10), 0);
        SimulatedBoard.zqsimFailAllOpens(0);

        // The calls kept to the board library's rules, and left no link open.
        Expect("strict board's violations", SimulatedBoard.zqsimViolations(), 0);
        Expect("link open at the end", SimulatedBoard.zqsimLinkOpen(), 0);

        ExpectText("ResultName(OK)", Koltra2.ResultName(Koltra2.OK), "KOLTRA2_OK");
        ExpectText("ResultName(ERR_FILE)", Koltra2.ResultName(Koltra2.ERR_FILE), "KOLTRA2_ERR_FILE");
        ExpectText("ResultName(ERR_FORMAT)", Koltra2.ResultName(Koltra2.ERR_FORMAT), "KOLTRA2_ERR_FORMAT");
        ExpectText("ResultName(ERR_COMM)", Koltra2.ResultName(Koltra2.ERR_COMM), "KOLTRA2_ERR_COMM");
        ExpectText("ResultName(BUSY)", Koltra2.ResultName(Koltra2.BUSY), "KOLTRA2_BUSY");
        ExpectText("ResultName(ERR_RANGE)", Koltra2.ResultName(Koltra2.ERR_RANGE), "KOLTRA2_ERR_RANGE");
        ExpectText("ResultName(6)", Koltra2.ResultName(6), "KOLTRA2_UNKNOWN");

        Console.WriteLine(failures == 0 ? "all checks passed" : failures + " checks failed");
        return failures == 0 ? 0 : 1;
    }
}
