/*
 * The motion library from two threads at once: each reads a motion file of
 * its own, compiles it, writes it into a file of its own in either encoding
 * by turns, reads that back and compiles it again, round after round, and
 * takes its model through JSON. Each must see its own motion every time:
 * nothing of one thread's calls may reach the other's.
 *
 *   motion_threads FIRST_MOTION SECOND_MOTION FOLDER
 */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "koltra2_motion.h"

/* Runs two threads through the same round trip, each with a job of its own that main fills in and
   reads again after the join. A thread reads and compiles its motion once for a reference image,
   then in each round goes from write to read to JSON and back, and compares the new image with the
   reference. The exit code is 0 only when no round failed and both images have a length. */
enum { ROUNDS = 40 };

struct job {
    const char* input;
    char output[1024];
    int failures;
    unsigned long image_length;
};

/* Gives the caller an image to release with koltra2_motion_free_bytes, or NULL once the error has
   been printed and freed. */
static unsigned char* compiled(const koltra2_motion* motion, size_t* length) {
    unsigned char* image = NULL;
    char* error = NULL;
    if (koltra2_motion_compile(motion, &image, length, NULL, &error) != KOLTRA2_MOTION_OK) {
        fprintf(stderr, "compile: %s\n", error);
        koltra2_motion_free_text(error);
        return NULL;
    }
    return image;
}

static void* run(void* argument) {
    struct job* job = argument;
    koltra2_motion* original = NULL;
    char* error = NULL;
    if (koltra2_motion_read(job->input, &original, &error) != KOLTRA2_MOTION_OK) {
        fprintf(stderr, "read %s: %s\n", job->input, error);
        koltra2_motion_free_text(error);
        /* Without a motion no round can run, so all of them count as failed. */
        job->failures = ROUNDS;
        return NULL;
    }
    size_t length = 0;
    unsigned char* image = compiled(original, &length);
    job->image_length = (unsigned long)length;
    /* A failed first compile runs no round and leaves failures at 0, which is why main also tests
       the image length. */
    for (int round = 0; round < ROUNDS && image != NULL; ++round) {
        const char* options =
            round % 2 == 0 ? "{\"encoding\": \"utf16\"}" : "{\"encoding\": \"ansi\"}";
        koltra2_motion* again = NULL;
        char* json = NULL;
        koltra2_motion* fromJson = NULL;
        size_t againLength = 0;
        unsigned char* againImage = NULL;
        /* The chain stops at the first call that fails, so error belongs to that call and the
           results of later steps stay NULL. */
        if (koltra2_motion_write(original, job->output, options, &error) != KOLTRA2_MOTION_OK ||
            koltra2_motion_read(job->output, &again, &error) != KOLTRA2_MOTION_OK ||
            koltra2_motion_to_json(again, &json, NULL, &error) != KOLTRA2_MOTION_OK ||
            koltra2_motion_from_json(json, (size_t)-1, &fromJson, &error) != KOLTRA2_MOTION_OK) {
            fprintf(stderr, "round %d of %s: %s\n", round, job->input, error);
            koltra2_motion_free_text(error);
            /* The text has just been freed; clearing the pointer keeps it from being used again in
               a later round. */
            error = NULL;
            ++job->failures;
        } else {
            againImage = compiled(fromJson, &againLength);
            /* The lengths are compared before the bytes, so memcmp stays within both images. */
            if (againImage == NULL || againLength != length ||
                memcmp(againImage, image, length) != 0) {
                fprintf(stderr, "round %d of %s: another image\n", round, job->input);
                ++job->failures;
            }
        }
        /* Reached after failed rounds too, when some of these pointers may still be NULL. */
        koltra2_motion_free_bytes(againImage);
        koltra2_motion_free(fromJson);
        koltra2_motion_free_text(json);
        koltra2_motion_free(again);
    }
    koltra2_motion_free_bytes(image);
    koltra2_motion_free(original);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s FIRST_MOTION SECOND_MOTION FOLDER\n", argv[0]);
        return 2;
    }
    struct job jobs[2];
    memset(jobs, 0, sizeof jobs);
    pthread_t threads[2];
    for (int k = 0; k < 2; ++k) {
        jobs[k].input = argv[1 + k];
        /* The index gives thread_0.txt and thread_1.txt, so the threads do not overwrite each
           other's file even when both inputs are the same. */
        snprintf(jobs[k].output, sizeof jobs[k].output, "%s/thread_%d.txt", argv[3], k);
        if (pthread_create(&threads[k], NULL, run, &jobs[k]) != 0) {
            fprintf(stderr, "no thread\n");
            return 1;
        }
    }
    int failures = 0;
    for (int k = 0; k < 2; ++k) {
        /* The job belongs to its thread until this join; its counters may be read only afterwards. */
        pthread_join(threads[k], NULL);
        printf("%s: image of %lu bytes, %d rounds of %d failed\n", jobs[k].input,
               jobs[k].image_length, jobs[k].failures, ROUNDS);
        failures += jobs[k].failures;
    }
    return failures == 0 && jobs[0].image_length > 0 && jobs[1].image_length > 0 ? 0 : 1;
}
