// The one source of the targets owning the precompiled headers; never run.
int main()
{
    return 0;
}
